#pragma once

// A window that opens the customer editor and wants to find the saved customer in its own
// list afterwards (the customer list, the picker). The editor hands the id to its owner after
// every successful save.
class CustomerEditorOwner
{
public:
    virtual ~CustomerEditorOwner() = default;
    virtual void setNewCustomId(int customId) = 0;
};
