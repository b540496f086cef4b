// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QString>

// The text of a UTF-8 fixture under tests/data; empty when it cannot be read.
inline QString ReadTestData(const QString &relativePath)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
