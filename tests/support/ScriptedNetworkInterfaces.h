#pragma once

#include "toolkit/NetworkInterfaces.h"

#include <memory>

// The host's network interfaces as a test sets them, for the scope of one test.
class ScriptedNetworkInterfaces : public NetworkInterfaces
{
public:
    explicit ScriptedNetworkInterfaces(std::vector<NetworkInterfaceInfo> interfaces);
    ~ScriptedNetworkInterfaces() override;

    std::vector<NetworkInterfaceInfo> interfaces() const override { return m_interfaces; }

private:
    // A copy is installed for the application to read; this object puts the previous one back.
    std::vector<NetworkInterfaceInfo> m_interfaces;
    std::unique_ptr<NetworkInterfaces> m_previous;
};
