// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Reads an account/verify_credentials answer: the screen name of its root "user"; empty when the
// document holds none (an error document, a page that is no XML).
QString ReadAccountScreenName(const QString &document);
