// Tool-tip settings of the ribbon kit.
#pragma once

namespace Qtitan {

class RibbonToolTip
{
public:
    // 0 leaves tool-tip texts as they are; the value is kept for callers that read it.
    static void setWrapMode(int mode);
    [[nodiscard]] static int wrapMode();

private:
    RibbonToolTip() = delete;
};

} // namespace Qtitan
