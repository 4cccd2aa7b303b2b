/*
 * Converts the data of an upload reply to UpFileData and back to JSON. Reading tolerates gaps:
 * what is missing or of the wrong type leaves its field at the default.
 */
#include "app/service/files/up_file_data.h"

#include "app/service/json_readers.h"
#include "app/service/records/record_json.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Missing, non-map and empty values all come back as an empty object, so the size fields are
// objects in each case, not null.
Json sizeMapAt(const Json& data, const char* key)
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_object() || found->empty()) {
        return Json::object();
    }
    return *found;
}
} // namespace

UpFileData UpFileData::fromJson(const Json& data)
{
    UpFileData result;
    if (!data.is_object()) {
        return result;
    }
    result.fileUrl = jsonTextAt(data, "fileUrl");
    // Only an integer is taken: 1024 is kept, while 1024.0 or "1024" leaves fileSize unset.
    if (const auto size = data.find("fileSize"); size != data.end() && size->is_number_integer()) {
        result.fileSize = size->get<qint64>();
    }
    result.vmUrl = jsonTextAt(data, "vmUrl");
    result.smfileUrl = jsonTextAt(data, "smfileUrl");
    result.smallBigUrl = jsonTextAt(data, "smallBigUrl");
    result.fileUrlSize = sizeMapAt(data, "fileUrlSize");
    result.vmUrlSize = sizeMapAt(data, "vmUrlSize");
    result.smallBigUrlSize = sizeMapAt(data, "smallBigUrlSize");
    return result;
}

UpFileData UpFileData::error()
{
    UpFileData result;
    result.fileUrl = QString::fromLatin1(kErrorUrl);
    return result;
}

Json UpFileData::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the written text.
    Json out = Json::object();
    out["fileUrl"] = records::valueOf(fileUrl);
    out["fileSize"] = records::valueOf(fileSize);
    out["vmUrl"] = records::valueOf(vmUrl);
    out["smfileUrl"] = records::valueOf(smfileUrl);
    out["smallBigUrl"] = records::valueOf(smallBigUrl);
    out["fileUrlSize"] = fileUrlSize;
    out["smallBigUrlSize"] = smallBigUrlSize;
    out["vmUrlSize"] = vmUrlSize;
    return out;
}

} // namespace app
