// The fixed side effects of a pick in a choice: the choice records F[571]-F[573], the flags 117 and 164 of two
// key choices, and the three gallery choices, whose picks are remembered across play-throughs in the settings
// record (H[60]-H[62]) with their pictures marked as viewed when the route guide aims at their heroine. The
// choice scene calls it with the picked index before it runs the step table.
#pragma once

class CStoryProgress;

// k: the picked index; the option ids are B[IB_CHOICE_OPTION1]-B[IB_CHOICE_OPTION3] and the day A[IA_DAY] of
// the story's record. routeGuideMark: the option the route guide marks (-1 none, 4 every option); a pick of
// another option drops the route-guide target.
void ApplyChoiceResult(CStoryProgress& story, int k, int routeGuideMark);
