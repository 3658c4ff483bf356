#pragma once
// The scalar types of the macOS headers, with Apple's widths (LP64).

using UInt8 = unsigned char;
using SInt8 = signed char;
using UInt16 = unsigned short;
using SInt16 = short;
using UInt32 = unsigned int;
using SInt32 = int;
using UInt64 = unsigned long long;
using SInt64 = long long;
using Float32 = float;
using Float64 = double;
using Boolean = unsigned char;
using OSStatus = SInt32;
using OSType = UInt32;
using FourCharCode = UInt32;

enum { noErr = 0 };
