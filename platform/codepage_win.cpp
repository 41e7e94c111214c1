/*
 * Both directions go through Qt's own system encoding.
 */
#include "platform/codepage.h"

#include <QStringDecoder>

QByteArray toCodePage(const QString &text)
{
    return text.toLocal8Bit();
}

QString fromCodePage(const QByteArray &bytes)
{
    // Without the flag, a leading byte order mark could be dropped.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
