// The error numbers that end a run, each with its fixed message. A leaf, so that the platform
// layer can name the numbers it maps system errors to, and the failure they make.
#pragma once

/// The number of a failure: its report's message and the program's exit status.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kBadRecordNumber = 63,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

/// A number and its message.
struct ErrorText {
  int number;
  const char* message;
};

/// The messages of the numbers that the program raises.
inline constexpr ErrorText kErrorTexts[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kBadRecordNumber, "Bad record number"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

/// The message of an error number ("Unprintable error" for a number without one).
constexpr const char* MessageOf(int number) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}
