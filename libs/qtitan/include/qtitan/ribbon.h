// The whole ribbon kit.
#pragma once

#include <qtitan/officestyle.h>
#include <qtitan/ribbonbar.h>
#include <qtitan/ribboncontrols.h>
#include <qtitan/ribboncustomizedialog.h>
#include <qtitan/ribbongallery.h>
#include <qtitan/ribbongroup.h>
#include <qtitan/ribbonmainwindow.h>
#include <qtitan/ribbonpage.h>
#include <qtitan/ribbonquickaccessbar.h>
#include <qtitan/ribbonstyle.h>
#include <qtitan/ribbonsystempopupbar.h>
#include <qtitan/ribbontooltip.h>
