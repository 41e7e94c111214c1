#include "platform/codepage.h"

#include <QStringDecoder>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

// The locale the player chose for characters, by the rules setlocale(LC_CTYPE, "") follows.
std::string chosenLocale()
{
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

// The chosen locale's character set, or empty where UTF-8 serves: a UTF-8 locale, the C locale
// (plain ASCII, which UTF-8 writes alike), or a locale the system does not know.
std::string otherCharacterSet()
{
    const locale_t chosen = ::newlocale(LC_CTYPE_MASK, chosenLocale().c_str(), locale_t(0));
    if (chosen == locale_t(0))
        return {};
    const std::string set = ::nl_langinfo_l(CODESET, chosen);
    ::freelocale(chosen);
    if (set == "UTF-8" || set == "ANSI_X3.4-1968")
        return {};
    return set;
}

// Converts all of in, putting replacement in for each piece that the target has not got (of
// step bytes, or of one UTF-8 character when step is 0).
bool convert(const char *to, const char *from, const QByteArray &in, QByteArray &out,
             const QByteArray &replacement, int step)
{
    const iconv_t cd = ::iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    out.clear();
    char buffer[4096];
    char *source = const_cast<char *>(in.constData());
    size_t left = size_t(in.size());
    for (;;) {
        char *target = buffer;
        size_t room = sizeof buffer;
        const size_t done = ::iconv(cd, left ? &source : nullptr, &left, &target, &room);
        out.append(buffer, qsizetype(sizeof buffer - room));
        if (done != size_t(-1)) {
            if (left == 0)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A piece the other side has not got.
        size_t skip = 1;
        if (step == 0) {
            const auto lead = static_cast<unsigned char>(*source);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        skip = std::min(skip, left);
        source += skip;
        left -= skip;
        out.append(replacement);
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (left == 0)
            break;
    }
    ::iconv_close(cd);
    return true;
}

QString utf8Text(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QByteArray toCodePage(const QString &text)
{
    const std::string set = otherCharacterSet();
    QByteArray bytes;
    if (set.empty() || !convert(set.c_str(), "UTF-8", text.toUtf8(), bytes, "?", 0))
        return text.toUtf8();
    return bytes;
}

QString fromCodePage(const QByteArray &bytes)
{
    const std::string set = otherCharacterSet();
    QByteArray utf8;
    if (set.empty() || !convert("UTF-8", set.c_str(), bytes, utf8, "\xEF\xBF\xBD", 1))
        return utf8Text(bytes);
    return utf8Text(utf8);
}
