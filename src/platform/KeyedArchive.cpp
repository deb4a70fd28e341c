/*
 * Flattens a tree of QVariants into a table of objects that refer to each other by index, and
 * rebuilds the tree from such a table. Writing runs the root through one Encoder, which fills the
 * table as it recurses, then hands the table and the root's index to PropertyList. Reading parses
 * the property list, checks its outer shape and lets one Decoder follow references from the entry
 * under the top key. Both helpers carry state for a single run and report failure through their
 * error member, so it must be checked before a result is used.
 */
#include "platform/KeyedArchive.h"

#include "platform/AtomicFile.h"
#include "platform/OrderedDictionary.h"
#include "platform/SharedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace platform {

namespace {

// Seconds from the Unix epoch to the epoch of property lists: subtracted when a date is written
// and added when one is read, so both sides must use the same value.
constexpr qint64 kPlistEpochOffset = PropertyList::kEpochOffset;
// Limits the recursion in both directions, counted from the root at 0.
constexpr int kMaxDepth = PropertyList::kMaxDepth;
// Each reference followed is charged; an archive may follow this many per
// object and reference it holds, so that objects shared by many records
// pass and a chain of objects that doubles at each level does not.
constexpr qint64 kFollowedPerEntry = 4;
const QString kNull = QStringLiteral("$null");
const QString kClass = QStringLiteral("$class");

// Classes that decode without the caller naming them. Being listed is not enough to be decoded:
// decodeRecord also needs a branch for the name, and refuses a listed one that has none.
const QSet<QString> &standardClasses()
{
    static const QSet<QString> names = {
        QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
        QStringLiteral("NSArray"),      QStringLiteral("NSMutableArray"),
        QStringLiteral("NSString"),     QStringLiteral("NSMutableString"),
        QStringLiteral("NSData"),       QStringLiteral("NSMutableData"),
        QStringLiteral("NSDate"),       QStringLiteral("NSNumber"),
        QStringLiteral("NSCalendarDate"),
        QStringLiteral("NSNull"),
    };
    return names;
}

// Booleans count as numbers here. encodeObject stores these values directly in the record, while
// dictionaries and arrays give them a slot in the table like other members.
bool isInlineNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Builds the object table by depth-first recursion; a UID is simply an index into objects. For the
// map {"a": 1} the table becomes 0 "$null", 1 the dictionary, 2 "a", 3 the number 1, 4 the
// NSDictionary class record, and the dictionary holds NS.keys [2], NS.objects [3] and $class 4.
class Encoder {
public:
    // Slot 0 must hold the null marker, since encode() gives UID 0 for an invalid QVariant without
    // adding an entry.
    QVariantList objects{kNull};
    QString error;

    // Adds the value and what it contains to the table and returns its index. After a failure the
    // returned UID means nothing, so callers test error instead.
    PlistUid encode(const QVariant &value, int depth)
    {
        if (depth > kMaxDepth) {
            error = QStringLiteral("nesting too deep");
            return {};
        }
        if (!value.isValid())
            return PlistUid{0};
        const int type = value.typeId();
        // ArchivedObject is a registered type whose id is known only at run time, so it cannot be
        // a case of the switch below.
        if (type == qMetaTypeId<ArchivedObject>())
            return encodeObject(value.value<ArchivedObject>(), depth);
        switch (type) {
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            // toMap() also turns a hash into a map, so its keys are written in sorted order.
            return encodeDictionary(value.toMap(), depth);
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return encodeArray(value.toList(), depth);
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // Dates are stored as seconds with a fraction: a time 1500 ms after the property list
            // epoch becomes 1.5. A QDate counts as the start of its day in local time.
            const double seconds =
                double(value.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000) / 1000.0;
            QVariantMap record{{QStringLiteral("NS.time"), seconds}};
            record.insert(kClass, QVariant::fromValue(classRecord({QStringLiteral("NSDate"),
                                                                    QStringLiteral("NSObject")})));
            return append(record);
        }
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return append(value);
        default:
            if (isInlineNumber(value))
                return append(value);
            error = QStringLiteral("a value of type %1 cannot be archived")
                        .arg(QString::fromLatin1(value.typeName()));
            return {};
        }
    }

private:
    // Class records already in the table, by the first name of their chain, so that many objects
    // of one class share one record.
    QHash<QString, PlistUid> classes;

    PlistUid append(const QVariant &value)
    {
        objects.append(value);
        return PlistUid{quint64(objects.size() - 1)};
    }

    // Only the first name of the chain is looked up: a later chain that starts with the same name
    // gets the record written for the earlier one. The chain must not be empty.
    PlistUid classRecord(const QStringList &chain)
    {
        const auto found = classes.constFind(chain.first());
        if (found != classes.constEnd())
            return *found;
        QVariantList names;
        for (const QString &name : chain)
            names.append(name);
        const PlistUid uid = append(QVariantMap{{QStringLiteral("$classname"), chain.first()},
                                                {QStringLiteral("$classes"), names}});
        classes.insert(chain.first(), uid);
        return uid;
    }

    // Containers take their slot before their members, as the archiver does.
    PlistUid reserve()
    {
        objects.append(QVariant());
        return PlistUid{quint64(objects.size() - 1)};
    }

    // The slot is filled in last, once the members' indexes are known. It is addressed by index
    // because encoding the members appends to objects, which may move its storage.
    PlistUid encodeDictionary(const QVariantMap &map, int depth)
    {
        const PlistUid self = reserve();
        QVariantList keys;
        QVariantList values;
        for (auto it = map.begin(); it != map.end(); ++it) {
            keys.append(QVariant::fromValue(encode(it.key(), depth + 1)));
            values.append(QVariant::fromValue(encode(it.value(), depth + 1)));
            // One test after both calls is enough, as error stays set once either has failed.
            if (!error.isEmpty())
                return {};
        }
        QVariantMap record{{QStringLiteral("NS.keys"), keys}, {QStringLiteral("NS.objects"), values}};
        record.insert(kClass, QVariant::fromValue(classRecord({QStringLiteral("NSDictionary"),
                                                                QStringLiteral("NSObject")})));
        objects[int(self.value)] = record;
        return self;
    }

    PlistUid encodeArray(const QVariantList &list, int depth)
    {
        const PlistUid self = reserve();
        QVariantList values;
        for (const QVariant &element : list) {
            values.append(QVariant::fromValue(encode(element, depth + 1)));
            if (!error.isEmpty())
                return {};
        }
        QVariantMap record{{QStringLiteral("NS.objects"), values}};
        record.insert(kClass, QVariant::fromValue(classRecord({QStringLiteral("NSArray"),
                                                                QStringLiteral("NSObject")})));
        objects[int(self.value)] = record;
        return self;
    }

    // Writes the fields as direct entries of the record, unlike a dictionary with its two parallel
    // lists. OrderedDictionary is used because a QVariantMap would sort the keys and lose the
    // order worked out here.
    PlistUid encodeObject(const ArchivedObject &object, int depth)
    {
        if (object.className.isEmpty()) {
            error = QStringLiteral("an archived object needs a class name");
            return {};
        }
        const PlistUid self = reserve();
        // The object's own key order first, then the other fields by name.
        QStringList keys;
        // A name in keyOrder that has no field, or that comes twice, is skipped, so each field is
        // written once.
        for (const QString &key : object.keyOrder) {
            if (object.fields.contains(key) && !keys.contains(key))
                keys.append(key);
        }
        for (auto it = object.fields.begin(); it != object.fields.end(); ++it) {
            if (!keys.contains(it.key()))
                keys.append(it.key());
        }
        OrderedDictionary record;
        for (const QString &key : std::as_const(keys)) {
            // Names with $ are kept for the archive's own entries; a field called $class would
            // collide with the class reference appended below.
            if (key.startsWith(QLatin1Char('$'))) {
                error = QStringLiteral("field names cannot start with $");
                return {};
            }
            const QVariant value = object.fields.value(key);
            if (isInlineNumber(value))
                record.entries.append({key, value});
            else
                record.entries.append({key, QVariant::fromValue(encode(value, depth + 1))});
            if (!error.isEmpty())
                return {};
        }
        // A given chain is written as it stands, and its first entry becomes the $classname that
        // decoding looks at.
        QStringList chain = object.classChain;
        if (chain.isEmpty())
            chain = {object.className, QStringLiteral("NSObject")};
        record.entries.append({kClass, QVariant::fromValue(classRecord(chain))});
        objects[int(self.value)] = QVariant::fromValue(record);
        return self;
    }
};

// Follows UIDs recursively from the root and turns records back into values. It keeps references
// to the caller's table and class set, which must outlive it. The first error stops the work: from
// then on decode() returns at once with an invalid value.
class Decoder {
public:
    // The table for {"a": 1} has 5 entries and holds 3 references (one key, one value, one class),
    // so the budget is 4 * (5 + 3) = 32; decoding it spends 3, for the root, the key and the
    // value.
    Decoder(const QVariantList &objects, const QSet<QString> &allowed)
        : objects(objects), allowed(allowed), budget(kFollowedPerEntry * (objects.size() + referencesHeld(objects)))
    {
    }

    QString error;

    QVariant decodeReference(const QVariant &reference, int depth)
    {
        if (reference.typeId() != qMetaTypeId<PlistUid>())
            return fail(QStringLiteral("expected an object reference"));
        return decode(reference.value<PlistUid>().value, depth);
    }

private:
    // Also serves as the predicate for counting list members in referencesHeld.
    static bool isReference(const QVariant &value) { return value.typeId() == qMetaTypeId<PlistUid>(); }

    // The references the records hold, directly or in their member lists.
    static qint64 referencesHeld(const QVariantList &objects)
    {
        qint64 count = 0;
        for (const QVariant &object : objects) {
            if (object.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap record = object.toMap();
            for (const QVariant &field : record) {
                if (isReference(field)) {
                    ++count;
                } else if (field.typeId() == QMetaType::QVariantList) {
                    const QVariantList members = field.toList();
                    count += std::count_if(members.cbegin(), members.cend(), isReference);
                }
            }
        }
        return count;
    }

    const QVariantList &objects;
    const QSet<QString> &allowed;
    // Indexes of the records on the path from the root to the current one. An index leaves the set
    // when its record is done, so an object shared by two siblings passes and only one that
    // contains itself is refused.
    QSet<quint64> inProgress;
    qint64 budget;

    // Keeps the first text, which names the cause; failures reported while the recursion unwinds
    // do not replace it.
    QVariant fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
        return {};
    }

    QVariant decode(quint64 index, int depth)
    {
        if (!error.isEmpty())
            return {};
        if (depth > kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        // Charged before the object is looked at, so reaching a shared object again costs as much
        // as the first time.
        if (--budget < 0)
            return fail(QStringLiteral("archive too large"));
        // Compared as unsigned 64-bit numbers before the cast to int, so that a huge index cannot
        // wrap round into the table.
        if (index >= quint64(objects.size()))
            return fail(QStringLiteral("reference out of range"));
        const QVariant &object = objects.at(int(index));
        // The null marker gives an invalid QVariant without setting error, so a null and a failure
        // differ only in error.
        if (object.typeId() == QMetaType::QString && object.toString() == kNull)
            return {};
        // Strings, numbers and data lie in the table as themselves; only records need a class and
        // the test for cycles.
        if (object.typeId() != QMetaType::QVariantMap)
            return object;
        if (inProgress.contains(index))
            return fail(QStringLiteral("the archive refers to itself"));
        inProgress.insert(index);
        const QVariant result = decodeRecord(object.toMap(), depth);
        inProgress.remove(index);
        return result;
    }

    // Returns the class name and appends the class chain to chain. The class record is read
    // straight from the table, without going through decode(), so it costs no budget. A missing,
    // mistyped or out-of-range reference gives an empty name, which decodeRecord reports as an
    // object without a class.
    QString className(const QVariantMap &record, QStringList &chain)
    {
        const QVariant reference = record.value(kClass);
        if (reference.typeId() != qMetaTypeId<PlistUid>())
            return {};
        const quint64 index = reference.value<PlistUid>().value;
        if (index >= quint64(objects.size()))
            return {};
        const QVariantMap description = objects.at(int(index)).toMap();
        for (const QVariant &name : description.value(QStringLiteral("$classes")).toList())
            chain.append(name.toString());
        return description.value(QStringLiteral("$classname")).toString();
    }

    QVariant decodeRecord(const QVariantMap &record, int depth)
    {
        QStringList chain;
        const QString name = className(record, chain);
        if (name.isEmpty())
            return fail(QStringLiteral("an object without a class"));
        const bool standard = standardClasses().contains(name);
        // Comes before any field is decoded, so nothing below a refused class is followed.
        if (!standard && !allowed.contains(name))
            return fail(QStringLiteral("class %1 is not allowed here").arg(name));

        if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
            return decodeDictionary(record, depth);
        if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
            return decodeList(record.value(QStringLiteral("NS.objects")), depth);
        if (name == QLatin1String("NSMutableString") || name == QLatin1String("NSString"))
            return record.value(QStringLiteral("NS.string")).toString();
        if (name == QLatin1String("NSMutableData") || name == QLatin1String("NSData"))
            return record.value(QStringLiteral("NS.data")).toByteArray();
        if (name == QLatin1String("NSDate") || name == QLatin1String("NSCalendarDate")) {
            // The reverse of the encoder's sum: 1.5 becomes 1500 ms plus the epoch offset. The
            // result is in UTC whatever zone the time had when it was archived.
            const double seconds = record.value(QStringLiteral("NS.time")).toDouble();
            return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0) + kPlistEpochOffset * 1000,
                                                  QTimeZone::utc());
        }
        if (name == QLatin1String("NSNull"))
            return {};
        // Reached by NSNumber, the one listed class without a branch above. It stops here even if
        // the caller allowed that name, so a standard class never comes back as an ArchivedObject.
        if (standard)
            return fail(QStringLiteral("cannot decode %1").arg(name));

        ArchivedObject object;
        object.className = name;
        object.classChain = chain;
        // Only a field that is itself a UID is followed; other values are kept as they are, which
        // is how the numbers stored inline come back. A null field keeps its key, with an invalid
        // value. The loop need not stop on an error, because further references then return at
        // once.
        for (auto it = record.begin(); it != record.end(); ++it) {
            if (it.key() == kClass)
                continue;
            object.fields.insert(it.key(), it.value().typeId() == qMetaTypeId<PlistUid>()
                                               ? decodeReference(it.value(), depth + 1)
                                               : it.value());
        }
        if (!error.isEmpty())
            return {};
        return QVariant::fromValue(object);
    }

    QVariant decodeList(const QVariant &references, int depth)
    {
        if (references.typeId() != QMetaType::QVariantList)
            return fail(QStringLiteral("an array without members"));
        QVariantList list;
        for (const QVariant &reference : references.toList()) {
            // Nulls stay in the list as invalid entries, which keeps the keys and values of a
            // dictionary lined up by position.
            list.append(decodeReference(reference, depth + 1));
            if (!error.isEmpty())
                return {};
        }
        return list;
    }

    QVariant decodeDictionary(const QVariantMap &record, int depth)
    {
        // Keys and values are two lists matched by index, so their lengths must agree. Both are
        // decoded before error is tested; if the first fails, the second adds nothing and its text
        // is not kept.
        const QVariant keys = decodeList(record.value(QStringLiteral("NS.keys")), depth);
        const QVariant values = decodeList(record.value(QStringLiteral("NS.objects")), depth);
        if (!error.isEmpty())
            return {};
        const QVariantList keyList = keys.toList();
        const QVariantList valueList = values.toList();
        if (keyList.size() != valueList.size())
            return fail(QStringLiteral("a dictionary with unequal keys and values"));
        QVariantMap map;
        for (int i = 0; i < keyList.size(); ++i) {
            // A null key is refused here too, since it decodes to an invalid QVariant. If a key
            // comes twice, the later value replaces the earlier one.
            if (keyList.at(i).typeId() != QMetaType::QString)
                return fail(QStringLiteral("a dictionary key that is not a string"));
            map.insert(keyList.at(i).toString(), valueList.at(i));
        }
        return map;
    }
};

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// Returns an ArchivedObject because encode() writes a plain QDateTime as NSDate. The field is
// computed as encode() does it, and the class is a standard one, so readers need not allow it.
QVariant KeyedArchive::calendarDate(const QDateTime &time)
{
    ArchivedObject date;
    date.className = QStringLiteral("NSCalendarDate");
    date.classChain = {QStringLiteral("NSCalendarDate"), QStringLiteral("NSDate"), QStringLiteral("NSObject")};
    date.fields.insert(QStringLiteral("NS.time"),
                       double(time.toMSecsSinceEpoch() - kPlistEpochOffset * 1000) / 1000.0);
    return QVariant::fromValue(date);
}

QByteArray KeyedArchive::archive(const QVariant &root, const QString &topKey, PlistFormat format,
                                 QString *error)
{
    Encoder encoder;
    const PlistUid top = encoder.encode(root, 0);
    if (!encoder.error.isEmpty()) {
        setError(error, encoder.error);
        return {};
    }
    // $top maps the caller's key to the root's UID; unarchive must be given the same key to find
    // it.
    const QVariantMap archive{
        {QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
        {QStringLiteral("$version"), 100000},
        {QStringLiteral("$top"), QVariantMap{{topKey, QVariant::fromValue(top)}}},
        {QStringLiteral("$objects"), encoder.objects},
    };
    return PropertyList::toData(archive, format, error);
}

bool KeyedArchive::archiveToFile(const QString &path, const QVariant &root, const QString &topKey,
                                 FileAccess access, QString *error)
{
    const QByteArray data = archive(root, topKey, PlistFormat::Binary, error);
    // An empty result stands for failure, and returning here means the file at path is not touched
    // when encoding fails.
    if (data.isEmpty())
        return false;
    return AtomicFile::write(path, data, access, error);
}

QVariant KeyedArchive::unarchive(const QByteArray &data, const QSet<QString> &allowedClasses,
                                 const QString &topKey, QString *error)
{
    QString why;
    // A property list whose root is not a dictionary gives an empty map here and no text in why,
    // hence the general message below.
    const QVariantMap archive = PropertyList::fromData(data, &why).toMap();
    if (archive.isEmpty()) {
        setError(error, why.isEmpty() ? QStringLiteral("not a keyed archive") : why);
        return {};
    }
    if (archive.value(QStringLiteral("$archiver")).toString() != QLatin1String("NSKeyedArchiver")) {
        setError(error, QStringLiteral("not a keyed archive"));
        return {};
    }
    const QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    // Checked before the Decoder is made, whose constructor already walks the whole table; the
    // limit also keeps indexes within int.
    if (objects.isEmpty() || objects.size() > kMaxObjects) {
        setError(error, QStringLiteral("keyed archive has no usable object table"));
        return {};
    }
    // If topKey is missing this is an invalid QVariant, which decodeReference rejects as not being
    // a reference.
    const QVariant top = archive.value(QStringLiteral("$top")).toMap().value(topKey);
    Decoder decoder(objects, allowedClasses);
    const QVariant result = decoder.decodeReference(top, 0);
    if (!decoder.error.isEmpty()) {
        setError(error, decoder.error);
        return {};
    }
    // May be invalid without an error when the archived root was null. The error string is not
    // cleared on success, so a caller that tests it must pass it in empty.
    return result;
}

QVariant KeyedArchive::unarchiveFile(const QString &path, const QSet<QString> &allowedClasses,
                                     const QString &topKey, QString *error)
{
    const SharedFiles::Contents file = SharedFiles::read(path, PropertyList::kMaxFileSize);
    if (file.status != SharedFiles::Contents::Read) {
        setError(error, QStringLiteral("%1 is not read: %2").arg(path, file.reason));
        return {};
    }
    return unarchive(file.bytes, allowedClasses, topKey, error);
}

} // namespace platform
