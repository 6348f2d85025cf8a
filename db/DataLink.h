#pragma once
// TDataLink: a view of a dataset that may hold a value the user has typed but
// that is not yet in the record (a grid's open cell editor). The dataset asks
// every link to hand such text over at the start of every post, move and
// browse-mode check, so no caller has to remember to. A link whose field
// refuses the text raises, and the step fails as a refused post does.

class TDataLink {
public:
    virtual ~TDataLink() = default;
    // Writes pending typed text into the dataset's edit buffer (putting the
    // dataset into edit when needed); raises when the field refuses it.
    virtual void UpdateRecord() = 0;
};
