// The program's name, version and banner texts. The version number comes from the build (the
// project version in CMakeLists.txt), and only from there.
#pragma once

#if !defined(TAVISEL_VERSION) || !defined(TAVISEL_VERSION_TEXT)
#error "the build defines TAVISEL_VERSION and TAVISEL_VERSION_TEXT"
#endif

/// The version as `tavisel --version` shows it, for example "1.1.0".
inline constexpr char kVersion[] = TAVISEL_VERSION;

/// The version of the banner and the control record: "v", the major and the minor number.
inline constexpr char kVersionText[] = TAVISEL_VERSION_TEXT;

/// The banner's title, ending in one blank.
inline constexpr char kTitleText[] = "Tavisel Backups ";

/// What stands between the version and the release date in the banner.
inline constexpr char kAttributionText[] = " - ";

/// The release date at the banner's end.
inline constexpr char kReleaseDateText[] = "3rd Nov 92";
