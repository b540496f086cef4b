// SPDX-License-Identifier: MIT
#pragma once

#include "service/Icons.h"

// The icon cache starts and ends empty for one test.
class CIconsCacheGuard
{
public:
    CIconsCacheGuard() { CIcons::GetInstance().Clear(); }
    ~CIconsCacheGuard() { CIcons::GetInstance().Clear(); }

    CIconsCacheGuard(const CIconsCacheGuard &) = delete;
    CIconsCacheGuard &operator=(const CIconsCacheGuard &) = delete;
};
