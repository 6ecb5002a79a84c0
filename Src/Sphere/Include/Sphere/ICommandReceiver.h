#pragma once
// Something that executes numbered commands. Never deleted through this interface, so it has no
// virtual destructor and its one slot is ExecuteCommand.
class ICommandArguments;

class ICommandReceiver {
public:
    virtual void ExecuteCommand(int command, ICommandArguments* arguments) = 0;

protected:
    ~ICommandReceiver() = default;
};
