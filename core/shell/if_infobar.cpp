/*
 * Defines the empty base's constructor and virtual destructor out of line.
 */
#include "shell/if_infobar.h"

IfInfoBar::IfInfoBar() = default;
IfInfoBar::~IfInfoBar() = default;
