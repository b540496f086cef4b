// SPDX-License-Identifier: MIT
#include "service/twitter/XmlParser.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Touches everything a caller may read, so a bad range or a dangling node shows up here.
void Walk(const CXmlParser &node)
{
    (void)node.GetName();
    (void)node.GetChildText();
    for (auto it = node.m_attributes.cbegin(); it != node.m_attributes.cend(); ++it)
        (void)it.value().size();
    for (const auto &child : node.m_children) {
        (void)node.FindChild(child->GetName());
        Walk(*child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bodies reach the reader as UTF-8 turned into UTF-16, as the callers do.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    CXmlParser root;
    root.Load(text);
    Walk(root);
    return 0;
}
