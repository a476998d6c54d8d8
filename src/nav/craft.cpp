// The navigation flags' one definition.
#include "nav/craft.h"

NavigationFlags navigation;

void resetNavigation() { navigation = NavigationFlags(); }
