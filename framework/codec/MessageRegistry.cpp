/*
 * Makes an empty message from a type name: the generated pool gives the type's descriptor, and the
 * generated factory gives the prototype for it.
 */
#include "framework/codec/MessageRegistry.h"

#include <stdexcept>
#include <string>

std::unique_ptr<google::protobuf::Message> MessageRegistry::New(std::string_view typeName) const {
    const std::string name(typeName);
    const google::protobuf::Descriptor* descriptor =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    const google::protobuf::Message* prototype =
        descriptor == nullptr
            ? nullptr
            : google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
    if (prototype == nullptr) {
        throw std::invalid_argument("No message type is named '" + name + "'");
    }
    // The prototype stays the factory's; the caller owns the new instance.
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}
