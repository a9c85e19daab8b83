// The search of a sorted list by halves, for the string lists of every kind.
#pragma once

// True when an item compares equal; `index` is then where it stands, otherwise where the
// value would be put. `compareAt(i)` compares item i with the value (<0, 0, >0). With
// duplicates kept, the search goes on to the first of equal items; otherwise it stops at the
// first equal item it meets.
template <class CompareAt>
bool FindInSorted(int count, bool duplicatesKept, CompareAt compareAt, int& index) {
    int lo = 0, hi = count - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compareAt(mid);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (!duplicatesKept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}
