#include "design/achieved.h"

namespace talverne {

AchievedFigures MeasureAchieved(const DesignState&) { return {}; }

}  // namespace talverne
