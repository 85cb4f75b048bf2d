"""The launcher's messages as the Python tests expect them, each written once here.

Typed apart from the product's own strings on purpose: a sentence changed in the product must make
a test fail, not follow along. The texts are those of the message box; on POSIX standard error, as
on that of the Windows console executables, a text that does not end in a line feed gets one (see
`on_stderr`).
"""

DOWNLOAD_URL = "https://www.java.com/download/"
NO_CLASS_PATH = "Java Class Path was not specified in INI file."
NO_MAIN_CLASS = "Main class was not specified in INI file."
EXPLICIT_JRE = ('Java Runtime Environment (JRE) not found. Please specify a valid JRE path in '
                'the "JRE Path" INI file entry.')
# %s: the version range as the message words it ("between 1.5 and 1.6", ...).
DOWNLOAD = ("Java Runtime Environment (JRE) not found. Please download and install JRE (%s) "
            "from: \n" + DOWNLOAD_URL)
# %s: the runtime's home, with its trailing separator.
NO_JVM = "Java Virtual Machine (JVM) not found in JRE directory %s. Please reinstall JRE."
# %s: the library's path; %d: the system's error number.
LOAD_PREFIX = "Failed to load Java VM library: "
LOAD = LOAD_PREFIX + "%s (errno = %d).\n"
# The start of LOAD, up to the number.
LOAD_START = LOAD_PREFIX + "%s (errno = "
NO_EXPORT = "Windows exception: cannot find CreateJavaVM JNI (errno = %d).\n"
COM_FAILED = "COM error: failed to initialize (errno = %d).\n"
CREATE = "JNI exception: failed to create the Java VM.\n"


# What a VM prints when it cannot reserve its heap (the fixture's words for it), before it ends the
# process itself.
HEAP_NOT_RESERVED = ("Error occurred during initialization of VM\n"
                     "Could not reserve enough space for 4194304KB object heap\n")


def create_with(vm_said):
    """CREATE followed, after a blank line, by what the VM printed while it was being created."""
    return CREATE + "\n" + vm_said.strip() + "\n"


# %s: the main class in slash form.
LOAD_MAIN = "Failed to load Main Class: %s.\n"
MAIN_CLASS = "Could not find the main class %s.\n"
NO_MAIN = "No main method found in specified class.\n"


def main_exception(description, cause=None, frames=10, more=True):
    """The box for an exception out of main as the fixture JVM throws it: the description, its
    first frames, and the innermost cause."""
    text = description + "\n"
    text += "".join("\tat demo.Main.step%d(Main.java:%d)\n" % (i, 10 + i) for i in range(frames))
    text += "\t...\n" if more else ""
    return text + ("Caused by: %s\n" % cause if cause else "")


def on_stderr(text):
    """The text as the POSIX launcher and the Windows console executables write it to standard
    error."""
    return text if text.endswith("\n") else text + "\n"
