// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The text a status's HTML shows: tags dropped, "<br>" and the end of a paragraph a line break,
// an element of class "invisible" dropped with all it holds, one of class "ellipsis" followed by
// "…", character references decoded. Read leniently, as servers send it: a '<' that starts no
// tag, a raw '&' or '>', an unknown or unterminated reference and a tag left open are text or
// are closed at the end.
QString HtmlToText(QStringView html);
