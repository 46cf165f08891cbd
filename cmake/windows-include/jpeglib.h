// JUCE includes jpeglib.h inside its own namespace and expects `boolean` there, but under MinGW
// the library takes the `boolean` that windows.h has already declared globally.
#include_next <jpeglib.h>
using ::boolean;
