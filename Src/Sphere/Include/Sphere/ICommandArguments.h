#pragma once
// The arguments a command carries to its receiver; each command defines what its arguments hold.
class ICommandArguments {
public:
    virtual ~ICommandArguments() = default;
};
