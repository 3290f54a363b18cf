/*
 * Words the message for a target that could not be opened, by its kind: local file, mail address
 * or anything else.
 */
#include "desktop/Shell.h"
#include <QDir>
#include <QFileInfo>

QString CannotOpenText(const QUrl& Target)
{
    if (Target.isLocalFile()) {
        const QString Path = QDir::toNativeSeparators(Target.toLocalFile());
        // TShell::Open gives no reason for a failure, so the file is looked up again here.
        if (!QFileInfo::exists(Target.toLocalFile())) return QStringLiteral("Filen findes ikke:\r\r") + Path;
        return QString::fromUtf8("Filen kunne ikke åbnes, da der ikke er noget program til at åbne den.\r\r"
                                 "Du kan kopiere stien herfra og åbne filen selv:\r\r")
            + Path;
    }
    // path() leaves out the scheme and any query, such as a subject.
    if (Target.scheme() == QLatin1String("mailto"))
        return QStringLiteral("Der er ikke noget mail program til at skrive til adressen.\r\r"
                              "Du kan kopiere mail adressen herfra:\r\r")
            + Target.path();
    return QString::fromUtf8("Adressen kunne ikke åbnes, da der ikke er noget program til at åbne den.\r\r"
                             "Du kan kopiere adressen herfra og åbne den i din browser:\r\r")
        + Target.toString();
}
