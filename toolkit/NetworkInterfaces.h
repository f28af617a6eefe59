#pragma once

#include <QString>

#include <memory>
#include <vector>

struct NetworkInterfaceInfo
{
    QString ipAddress;
    QString subnetMask;
    QString macAddress;
};

// The host's network interfaces, by index. The application reads Qt's list; tests install a
// scripted one.
class NetworkInterfaces
{
public:
    virtual ~NetworkInterfaces() = default;
    virtual std::vector<NetworkInterfaceInfo> interfaces() const = 0;

    static NetworkInterfaces& current();
    static std::unique_ptr<NetworkInterfaces> install(std::unique_ptr<NetworkInterfaces> interfaces);
};

class QtNetworkInterfaces : public NetworkInterfaces
{
public:
    std::vector<NetworkInterfaceInfo> interfaces() const override;
};
