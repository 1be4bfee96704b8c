/*
 * Finds and drives devices on Linux in two ways. Drives come from the sysfs block folder and are
 * opened as file descriptors for SG_IO. USB devices whose ids the settings list are found through
 * libusb, which is loaded on first need, and get handles from a separate counter so that close and
 * passThrough can tell them apart from descriptors by looking them up in usbDevices_. A USB
 * command runs as the bulk-only transport, with each transfer capped by the command's remaining
 * deadline and by the channel's timeout.
 */
#include "os/linux_device_os.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <libusb-1.0/libusb.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "settings_file.h"

namespace tramor::devlink::os {

namespace {

namespace fs = std::filesystem;

// The longest a bulk transfer may take when no channel has set its own; a
// command is bounded by its own deadline on top of that.
constexpr unsigned kBulkTimeoutMs = 40000;
// A path starting with this prefix names a USB device as "usb:bus:address", for example "usb:3:7";
// open sends such paths to openUsb.
constexpr const char kUsbPrefix[] = "usb:";

// Gives an empty string when the file is missing or unreadable.
std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Splits on commas and reads each piece as hex "vvvv:pppp" after any leading spaces. A piece that
// does not match is skipped, so "12ab:34cd, junk,56ef:0001" gives two ids and an empty text gives
// none.
std::vector<UsbId> parseUsbIds(const std::string& text) {
    std::vector<UsbId> ids;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        unsigned vendor = 0;
        unsigned product = 0;
        if (std::sscanf(text.substr(start, end - start).c_str(), " %4x:%4x", &vendor, &product) ==
            2) {
            ids.push_back(
                {static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)});
        }
        start = end + 1;
    }
    return ids;
}

// The folder this library was loaded from.
fs::path libraryFolder() {
    // dladdr on a function of this library gives the file it was loaded from; the result is an
    // empty path when that lookup fails.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&readUsbIdSettings), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return fs::path(info.dli_fname).parent_path();
}

}  // namespace

UsbIdSettings readUsbIdSettings() {
    const std::string path = common::settingsPath();
    return {parseUsbIds(common::readSettingValue(path, "UsbUpgradeModeIds")),
            parseUsbIds(common::readSettingValue(path, "UsbNormalModeIds"))};
}

// libusb, bound at run time so that the program runs without it.
class LibUsb {
  public:
    // The context is ended before the module is unloaded, because libusb_exit's code lives in that
    // module.
    ~LibUsb() {
        if (context != nullptr) {
            exit(context);
        }
        if (module_ != nullptr) {
            dlclose(module_);
        }
    }

    // Once a context exists, this returns true at once. The system's search path is tried first,
    // then the folder beside this library.
    bool load() {
        if (context != nullptr) {
            return true;
        }
        module_ = dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (module_ == nullptr) {
            module_ = dlopen((libraryFolder() / "libusb-1.0.so.0").c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        // Any failure leaves the context null, so the next call tries the whole load again.
        if (module_ == nullptr || !bindAll() || init(&context) != 0) {
            context = nullptr;
            return false;
        }
        return true;
    }

    // Each pointer is bound by bindAll from the loaded module and is used only after load has
    // succeeded.
    libusb_context* context = nullptr;
    decltype(&libusb_init) init = nullptr;
    decltype(&libusb_exit) exit = nullptr;
    decltype(&libusb_get_device_list) getDeviceList = nullptr;
    decltype(&libusb_free_device_list) freeDeviceList = nullptr;
    decltype(&libusb_get_device_descriptor) getDeviceDescriptor = nullptr;
    decltype(&libusb_get_bus_number) getBusNumber = nullptr;
    decltype(&libusb_get_device_address) getDeviceAddress = nullptr;
    decltype(&libusb_open) open = nullptr;
    decltype(&libusb_close) close = nullptr;
    decltype(&libusb_set_auto_detach_kernel_driver) setAutoDetach = nullptr;
    decltype(&libusb_claim_interface) claimInterface = nullptr;
    decltype(&libusb_release_interface) releaseInterface = nullptr;
    decltype(&libusb_get_active_config_descriptor) getActiveConfig = nullptr;
    decltype(&libusb_free_config_descriptor) freeConfig = nullptr;
    decltype(&libusb_bulk_transfer) bulkTransfer = nullptr;

  private:
    // Looks the symbol up and casts it to the exact type of the libusb function it replaces.
    template <typename Function>
    bool bind(Function& target, const char* name) {
        target = reinterpret_cast<Function>(dlsym(module_, name));
        return target != nullptr;
    }

    // The && chain stops at the first missing symbol, and load then fails.
    bool bindAll() {
        return bind(init, "libusb_init") && bind(exit, "libusb_exit") &&
               bind(getDeviceList, "libusb_get_device_list") &&
               bind(freeDeviceList, "libusb_free_device_list") &&
               bind(getDeviceDescriptor, "libusb_get_device_descriptor") &&
               bind(getBusNumber, "libusb_get_bus_number") &&
               bind(getDeviceAddress, "libusb_get_device_address") && bind(open, "libusb_open") &&
               bind(close, "libusb_close") &&
               bind(setAutoDetach, "libusb_set_auto_detach_kernel_driver") &&
               bind(claimInterface, "libusb_claim_interface") &&
               bind(releaseInterface, "libusb_release_interface") &&
               bind(getActiveConfig, "libusb_get_active_config_descriptor") &&
               bind(freeConfig, "libusb_free_config_descriptor") &&
               bind(bulkTransfer, "libusb_bulk_transfer");
    }

    void* module_ = nullptr;
};

// timeoutMs caps each bulk transfer; openChannel sets it, and closeChannel restores
// kBulkTimeoutMs.
struct LinuxDeviceOs::UsbDevice {
    libusb_device_handle* handle = nullptr;
    BulkPipes pipes;
    unsigned timeoutMs = kBulkTimeoutMs;
};

LinuxDeviceOs::LinuxDeviceOs(UsbIdSettings ids, std::string sysBlock)
    : ids_(std::move(ids)), sysBlock_(std::move(sysBlock)), libusb_(std::make_unique<LibUsb>()) {}

// Releases and closes every USB device while libusb_ still exists; close erases each entry, so the
// loop ends. Descriptor handles are not tracked and are not closed here.
LinuxDeviceOs::~LinuxDeviceOs() {
    while (!usbDevices_.empty()) {
        close(usbDevices_.begin()->first);
    }
}

std::vector<Drive> LinuxDeviceOs::listDrives() {
    std::vector<Drive> drives;
    std::error_code error;
    // With the error code, a missing folder gives no drives, and a drive without a scsi_generic
    // folder keeps its block node.
    for (const auto& entry : fs::directory_iterator(sysBlock_, error)) {
        Drive drive;
        drive.name = entry.path().filename().string();
        // A name starting with "fd" is a floppy; otherwise the sysfs removable file reading "1"
        // makes it removable, and anything else, including a missing file, makes it fixed.
        drive.type = drive.name.rfind("fd", 0) == 0                 ? DriveType::Floppy
                     : firstLine(entry.path() / "removable") == "1" ? DriveType::Removable
                                                                    : DriveType::Fixed;
        // The SCSI generic node takes vendor commands from the device's user;
        // the block node would refuse them to anyone but root.
        drive.path = "/dev/" + drive.name;
        // The first generic node found is used: a disk with sg2 is opened as "/dev/sg2", and one
        // without stays "/dev/sdb".
        for (const auto& generic :
             fs::directory_iterator(entry.path() / "device" / "scsi_generic", error)) {
            drive.path = "/dev/" + generic.path().filename().string();
            break;
        }
        drives.push_back(drive);
    }
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.name < b.name; });
    return drives;
}

std::optional<std::string> LinuxDeviceOs::interfacePath(InterfaceClass interfaceClass, int index) {
    const auto& wanted =
        interfaceClass == InterfaceClass::UpgradeMode ? ids_.upgradeMode : ids_.normalMode;
    // An empty id list answers without loading libusb.
    if (wanted.empty() || !libusb_->load()) {
        return std::nullopt;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_->getDeviceList(libusb_->context, &list);
    std::optional<std::string> path;
    int seen = 0;
    for (ssize_t i = 0; i < count && !path; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_->getDeviceDescriptor(list[i], &descriptor) != 0) {
            continue;
        }
        const bool listed = std::any_of(wanted.begin(), wanted.end(), [&](const UsbId& id) {
            return id.vendor == descriptor.idVendor && id.product == descriptor.idProduct;
        });
        // The index counts only devices with a listed id, in libusb's list order: index 1 is the
        // second matching device, and the scan stops there.
        if (listed && seen++ == index) {
            path = kUsbPrefix + std::to_string(libusb_->getBusNumber(list[i])) + ":" +
                   std::to_string(libusb_->getDeviceAddress(list[i]));
        }
    }
    // A negative count means no list was made, so there is nothing to free; the 1 also drops the
    // list's references to the devices.
    if (count >= 0) {
        libusb_->freeDeviceList(list, 1);
    }
    return path;
}

Handle LinuxDeviceOs::open(const std::string& path) {
    if (path.rfind(kUsbPrefix, 0) == 0) {
        return openUsb(path);
    }
    // Any other path is opened read-write, and the descriptor itself is the handle.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? kInvalidHandle : fd;
}

Handle LinuxDeviceOs::openUsb(const std::string& path) {
    unsigned bus = 0;
    unsigned address = 0;
    // The path must give both a bus and an address, as "usb:3:7" does.
    if (!libusb_->load() || std::sscanf(path.c_str(), "usb:%u:%u", &bus, &address) != 2) {
        return kInvalidHandle;
    }
    libusb_device** list = nullptr;
    const ssize_t count = libusb_->getDeviceList(libusb_->context, &list);
    auto device = std::make_unique<UsbDevice>();
    for (ssize_t i = 0; i < count && device->handle == nullptr; ++i) {
        if (libusb_->getBusNumber(list[i]) != bus ||
            libusb_->getDeviceAddress(list[i]) != address) {
            continue;
        }
        // Only the device at that bus and address is opened; if opening it fails, the scan ends
        // with no handle.
        if (libusb_->open(list[i], &device->handle) != 0) {
            device->handle = nullptr;
            break;
        }
        libusb_config_descriptor* config = nullptr;
        // Only the first setting of interface 0 is searched. Bit 7 of each bulk endpoint's address
        // sorts it into in or out, and a later endpoint of the same kind replaces an earlier one.
        if (libusb_->getActiveConfig(list[i], &config) == 0 && config->bNumInterfaces > 0 &&
            config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
            for (int e = 0; e < setting.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                if ((endpoint.bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_BULK) {
                    ((endpoint.bEndpointAddress & 0x80) != 0 ? device->pipes.in
                                                             : device->pipes.out) =
                        endpoint.bEndpointAddress;
                }
            }
        }
        if (config != nullptr) {
            libusb_->freeConfig(config);
        }
    }
    if (count >= 0) {
        libusb_->freeDeviceList(list, 1);
    }
    if (device->handle == nullptr) {
        return kInvalidHandle;
    }
    // Lets libusb detach a bound kernel driver so that claiming interface 0 can succeed.
    libusb_->setAutoDetach(device->handle, 1);
    // A device lacking either bulk pipe is closed too, since passThrough needs both.
    if (libusb_->claimInterface(device->handle, 0) != 0 || device->pipes.in == 0 ||
        device->pipes.out == 0) {
        libusb_->close(device->handle);
        return kInvalidHandle;
    }
    // The counter starts at 1 << 40, above any int descriptor, so a USB handle never equals one.
    const Handle handle = nextUsbHandle_++;
    usbDevices_[handle] = std::move(device);
    return handle;
}

// Null for descriptor handles and for handles already closed.
LinuxDeviceOs::UsbDevice* LinuxDeviceOs::usbDevice(Handle handle) {
    const auto found = usbDevices_.find(handle);
    return found == usbDevices_.end() ? nullptr : found->second.get();
}

void LinuxDeviceOs::close(Handle handle) {
    if (UsbDevice* device = usbDevice(handle)) {
        // Interface 0, claimed in openUsb, is released before the device is closed.
        libusb_->releaseInterface(device->handle, 0);
        libusb_->close(device->handle);
        usbDevices_.erase(handle);
        return;
    }
    ::close(static_cast<int>(handle));
}

bool LinuxDeviceOs::passThrough(Handle handle, const CommandWrapper& wrapper, std::uint8_t* data) {
    const std::uint32_t length = dataLength(wrapper);
    const bool in = toHost(wrapper);
    if (UsbDevice* device = usbDevice(handle)) {
        // The bulk-only transport: the wrapper, the data phase, the 13-byte
        // status, all three within the command's one deadline.
        const auto deadline = std::chrono::steady_clock::now() + commandDeadline(length);
        // Computed again for each transfer from what is left of the deadline, clamped between 1
        // and the channel's cap: 500 ms left with a cap of 40000 gives 500, and a spent deadline
        // gives 1.
        const auto timeout = [&]() -> unsigned {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // libusb waits for ever on 0: a spent deadline still ends the transfer.
            return static_cast<unsigned>(std::clamp<long long>(left.count(), 1, device->timeoutMs));
        };
        // bulkTransfer takes a writable buffer, so the const wrapper is copied.
        CommandWrapper request = wrapper;
        int moved = 0;
        if (libusb_->bulkTransfer(device->handle, device->pipes.out, request.data(),
                                  static_cast<int>(request.size()), &moved, timeout()) != 0) {
            return false;
        }
        // The data phase is skipped when the length is 0; a read uses the in pipe and a write the
        // out pipe.
        if (length > 0 &&
            libusb_->bulkTransfer(device->handle, in ? device->pipes.in : device->pipes.out, data,
                                  static_cast<int>(length), &moved, timeout()) != 0) {
            return false;
        }
        std::uint8_t status[13] = {};
        // The status must arrive whole, all 13 bytes, and start with "USBS"; its other fields are
        // not checked.
        return libusb_->bulkTransfer(device->handle, device->pipes.in, status, sizeof status,
                                     &moved, timeout()) == 0 &&
               moved == sizeof status && std::memcmp(status, "USBS", 4) == 0;
    }
    sg_io_hdr_t request{};
    request.interface_id = 'S';
    // The whole 16-byte command block is always passed, whatever the command.
    request.cmd_len = 16;
    request.cmdp = const_cast<unsigned char*>(commandBytes(wrapper));
    request.dxfer_direction = length == 0 ? SG_DXFER_NONE
                              : in        ? SG_DXFER_FROM_DEV
                                          : SG_DXFER_TO_DEV;
    request.dxfer_len = length;
    request.dxferp = length == 0 ? nullptr : data;
    // SG_IO takes its timeout in milliseconds, the same value as the command's deadline.
    request.timeout = static_cast<unsigned>(commandDeadline(length).count());
    // The device's SCSI status is not examined: a command fails only when it
    // could not be carried to the device.
    return ::ioctl(static_cast<int>(handle), SG_IO, &request) == 0 && request.host_status == 0;
}

bool LinuxDeviceOs::loadUsbLibrary() {
    return libusb_->load();
}

// Only a USB handle has a channel; its pipes were found in openUsb, and from now on the timeout
// caps each of its transfers.
std::optional<BulkPipes> LinuxDeviceOs::openChannel(Handle handle, std::uint32_t timeoutMs) {
    UsbDevice* device = usbDevice(handle);
    if (device == nullptr) {
        return std::nullopt;
    }
    device->timeoutMs = timeoutMs;
    return device->pipes;
}

void LinuxDeviceOs::closeChannel(Handle handle) {
    if (UsbDevice* device = usbDevice(handle)) {
        // Restores the default cap while the device stays open.
        device->timeoutMs = kBulkTimeoutMs;
    }
}

}  // namespace tramor::devlink::os
