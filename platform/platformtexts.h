#pragma once

// Every text the platform layer shows the player, character for character: the boxes' buttons
// and the run-time error box. Plain C++ without Qt, so that the Win32 core can use it too.
namespace PlatformTexts {
// Qt's own button texts are English unless a translation is installed; the game speaks Italian.
inline constexpr char16_t yesButton[] = u"&Sì";
inline constexpr char16_t noButton[] = u"&No";
inline constexpr char16_t okButton[] = u"OK";
inline constexpr char16_t cancelButton[] = u"Annulla";

inline constexpr char16_t errorBoxTitle[] = u"Contarella";
// %1 is the error's number, %2 its text.
inline constexpr char16_t errorMessage[] = u"Errore di run-time '%1':\n\n%2";

inline constexpr char16_t overflowError[] = u"Overflow";
inline constexpr char16_t typeMismatchError[] = u"Tipo non corrispondente";
inline constexpr char16_t libraryLoadError[] = u"Errore durante il caricamento della DLL";
inline constexpr char16_t fileNotFoundError[] = u"Impossibile trovare il file";
inline constexpr char16_t diskFullError[] = u"Disco pieno";
inline constexpr char16_t permissionDeniedError[] = u"Autorizzazione negata";
inline constexpr char16_t pathFileAccessError[] = u"Errore di accesso al percorso/file";
inline constexpr char16_t otherError[] = u"Errore definito dall'applicazione o dall'oggetto";

// The reason given for a Win32 error code the system has no words for, before the code; wide,
// as the Win32 core builds its texts.
inline constexpr wchar_t unknownSystemError[] = L"errore ";

// The reasons a record file is refused for, beside the system's own words for its errors (which
// the system gives in English here, as strerror does).
inline constexpr char16_t notRegularFile[] = u"Not a regular file";
inline constexpr wchar_t notRegularFileWide[] = L"Not a regular file";
inline constexpr wchar_t isFolderWide[] = L"Is a folder";
} // namespace PlatformTexts
