#include "app/spoken.h"

#include "app/texts.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A label's text as one sentence: no line end, no doubled blank.
QString sentence(const QString &shown)
{
    return shown.simplified();
}

} // namespace

QString spokenQuestion(int firstFactor, int secondFactor)
{
    return text(Texts::questionSpoken).arg(firstFactor).arg(secondFactor);
}

QString spokenRecord(const QString &holder, const QString &points)
{
    // A damaged record file may hold megabytes: the name is said as far as any screen shows
    // of it.
    constexpr qsizetype longestName = 4096;
    const QString name = sentence(holder.left(longestName));
    const QString score = sentence(points);
    if (name.isEmpty() && score.isEmpty())
        return {};
    QStringList words{sentence(text(Texts::recordIs))};
    if (!name.isEmpty())
        words << name;
    words << text(Texts::withPoints) << (score.isEmpty() ? text(Texts::zero) : score);
    return words.join(u' ') + u'.';
}

QString spokenVerdict(const QString &verdict)
{
    // Word for word as shown; a verdict that ends in a number ("Sbagliato!! 10") gets a stop,
    // so the number is not taken for part of what follows.
    QString said = sentence(verdict);
    if (!said.isEmpty() && !said.back().isPunct())
        said += u'.';
    return said;
}

QString spokenCounters(const QString &right, const QString &wrong, const QString &total)
{
    // One call fills all three places at once, so a percent sign in a label's text is not taken
    // for a place to fill.
    return text(Texts::countersSpoken).arg(sentence(right), sentence(wrong), sentence(total));
}

QString spokenTimeLeft(int minutes, int seconds)
{
    QStringList parts;
    if (minutes > 0)
        parts << (minutes == 1 ? text(Texts::oneMinuteSpoken)
                               : text(Texts::minutesSpoken).arg(minutes));
    // Zero seconds are left out after whole minutes, but said when no minutes remain, so the
    // sentence always has a figure.
    if (seconds > 0 || minutes <= 0)
        parts << (seconds == 1 ? text(Texts::oneSecondSpoken)
                               : text(Texts::secondsSpoken).arg(seconds));
    return text(Texts::timeLeft) + u' ' + parts.join(text(Texts::andSpoken)) + u'.';
}

QString spokenBoxText(const QString &shown)
{
    // Needs at least three single characters, so "a b" stays as it is.
    static const QRegularExpression spacedLetters(QStringLiteral(R"(\b(?:\w ){2,}\w\b)"));
    static const QRegularExpression dateStroke(QStringLiteral(R"((?<=\d)/(?=\d))"));
    static const QRegularExpression colon(QStringLiteral(R"(:(?=\s))"));
    QString said = shown;
    QRegularExpressionMatch match;
    qsizetype from = 0;
    while ((match = spacedLetters.match(said, from)).hasMatch()) {
        QString word = match.captured();
        word.remove(u' ');
        said.replace(match.capturedStart(), match.capturedLength(), word);
        // The joined word is shorter than the match, so the search goes on from its new end.
        from = match.capturedStart() + word.size();
    }
    // Comes after the joining: "1/2/3" turned into "1 2 3" any earlier would be read as spaced
    // letters and become "123".
    said.replace(dateStroke, QStringLiteral(" "));
    // Only a colon before a blank changes; "12:30" keeps its own.
    said.replace(colon, QStringLiteral(","));
    return said;
}

bool isTimeLeftTold(int minutes, int seconds)
{
    // So 2:00 and 1:00 are told but 1:30 is not, while 0:30 is and 0:00 is not.
    if (minutes > 0)
        return seconds == 0;
    return seconds == 30 || seconds == 20 || seconds == 10;
}
