#include "CaptureEngine.h"
#include <gtest/gtest.h>
