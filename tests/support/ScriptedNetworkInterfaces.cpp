/*
 * Replaces the host's list of network interfaces with a fixed one while a
 * ScriptedNetworkInterfaces lives, and restores the earlier source when it is destroyed.
 */
#include "ScriptedNetworkInterfaces.h"

namespace {

class FixedInterfaces : public NetworkInterfaces
{
public:
    explicit FixedInterfaces(std::vector<NetworkInterfaceInfo> interfaces) : m_interfaces(std::move(interfaces)) {}
    std::vector<NetworkInterfaceInfo> interfaces() const override { return m_interfaces; }

private:
    std::vector<NetworkInterfaceInfo> m_interfaces;
};

} // namespace

ScriptedNetworkInterfaces::ScriptedNetworkInterfaces(std::vector<NetworkInterfaceInfo> interfaces)
    : m_interfaces(interfaces)
{
    m_previous = NetworkInterfaces::install(std::make_unique<FixedInterfaces>(std::move(interfaces)));
}

ScriptedNetworkInterfaces::~ScriptedNetworkInterfaces()
{
    NetworkInterfaces::install(std::move(m_previous));
}
