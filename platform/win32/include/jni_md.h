/* Machine-dependent JNI types for Windows, paired with the installed JDK's jni.h. The JDK ships
 * only the variant for its own OS, and a Windows build must match the Windows ABI: 32-bit jint
 * even where long is 32 bits, and __stdcall entry points on x86. */
#ifndef JLAUNCH_JNI_MD_H
#define JLAUNCH_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif /* JLAUNCH_JNI_MD_H */
