#pragma once
// The sort marker a grid title can carry: none, a triangle pointing down
// (descending order) or one pointing up (ascending). The grid draws it; the
// list's sort state says which title carries which.

enum TSortMarker { smNone, smDown, smUp };
