#pragma once

#include <QObject>

// A window that opens the supplier list as its owner and takes the supplier double-clicked
// there. The list finds it by casting its owner; an owner that is no target gets the editor.
class ProviderPickTarget
{
public:
    virtual ~ProviderPickTarget() = default;
    virtual void setPickedProvider(int providerId) = 0;
};

#define ProviderPickTarget_iid "tavoli.trade.ProviderPickTarget"
Q_DECLARE_INTERFACE(ProviderPickTarget, ProviderPickTarget_iid)
