#pragma once
// The peer side of codec benchmarks: message types declared in code for libprotobuf's dynamic
// messages, in the package "bench", fields named f<number>.
#include <google/protobuf/descriptor.pb.h>

#include <string>

namespace qorbench {

using ProtoField = google::protobuf::FieldDescriptorProto;

// message names a message type of the package for a field of TYPE_MESSAGE.
inline void AddProtoField(google::protobuf::DescriptorProto* m, int number, ProtoField::Type type, bool repeated = false,
                          const char* message = nullptr)
{
    ProtoField* f = m->add_field();
    f->set_name("f" + std::to_string(number));
    f->set_number(number);
    f->set_type(type);
    f->set_label(repeated ? ProtoField::LABEL_REPEATED : ProtoField::LABEL_OPTIONAL);
    if (message)
        f->set_type_name(std::string(".bench.") + message);
}

} // namespace qorbench
