// The `release` file that every runtime since Java 8 has in its home: its JAVA_VERSION.
#pragma once

#include <string>

// The JAVA_VERSION value of a runtime's `release` file, without its quotes; empty when absent.
std::string ReadReleaseVersion(const std::string& text);
