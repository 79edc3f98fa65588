#pragma once
// Keeps a dataset's controls off for a scope, so its views hear of a whole
// batch of changes once, also when the scope is left by an exception; an
// edit still open then is cancelled.
#include "clientdataset.h"

namespace flotar {

class ControlsOff
{
public:
    explicit ControlsOff(TClientDataSet *ds) : m_ds(ds)
    {
        if (m_ds)
            m_ds->DisableControls();
    }
    ~ControlsOff()
    {
        if (!m_ds)
            return;
        if (m_ds->State() == DataSetState::Edit || m_ds->State() == DataSetState::Insert)
            m_ds->Cancel();
        m_ds->EnableControls();
    }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    TClientDataSet *m_ds;
};

} // namespace flotar
