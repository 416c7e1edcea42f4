#pragma once

#include "customers/ui/CategoryPickDialog.h"

class NodeIdReceiver;
class QPushButton;

// Asks for the category that receives records saved by the receiver (the phone book). On OK the
// receiver has already been given the id as text.
class TFselectNode : public CategoryPickDialog
{
    Q_OBJECT
public:
    explicit TFselectNode(NodeIdReceiver *receiver, QWidget *parent = nullptr);

private:
    void BB_importClick();

    NodeIdReceiver *m_receiver;
    QPushButton *BB_import;
    QPushButton *BB_exit;
};
