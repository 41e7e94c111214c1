#pragma once

// Every text the platform layer shows the player, character for character: the boxes' buttons and
// the error box's title (the run-time error's own words are in rules/runtimeerror.cpp). Plain C++
// without Qt, so that the systems' record cores can use it too.
namespace PlatformTexts {
// Qt's own button texts are English unless a translation is installed; the game speaks Italian.
inline constexpr char16_t yesButton[] = u"&Sì";
inline constexpr char16_t noButton[] = u"&No";
inline constexpr char16_t okButton[] = u"OK";
inline constexpr char16_t cancelButton[] = u"Annulla";

inline constexpr char16_t errorBoxTitle[] = u"Contarella";

// The reason given for a Win32 error code the system has no words for, before the code; wide,
// as the Win32 core builds its texts.
inline constexpr wchar_t unknownSystemError[] = L"errore ";

// The reasons a record file is refused for, beside the system's own words for its errors (which
// the system gives in English here, as strerror does).
inline constexpr char notRegularFile[] = "Not a regular file";
inline constexpr char othersOwn[] = "Owned by another user";
inline constexpr char othersMayWrite[] = "Writable by other users";
inline constexpr char moreNames[] = "Has another name elsewhere";
// What the record keeper, which alone writes the machine's record, refused or did not finish.
inline constexpr char refusedScore[] = "Not a score the record takes";
inline constexpr char refusedName[]
        = "Not a name the record takes (too long, or with control characters)";
inline constexpr char refusedRequest[] = "Refused by the record keeper";
inline constexpr char keeperStopped[] = "The record keeper was stopped by signal ";
inline constexpr wchar_t notRegularFileWide[] = L"Not a regular file";
inline constexpr wchar_t isFolderWide[] = L"Is a folder";
} // namespace PlatformTexts
