#pragma once

#include <QStringView>

// The character a named character reference stands for ("amp" gives '&');
// 0 for a name HTML does not define.
char32_t htmlEntity(QStringView name);
