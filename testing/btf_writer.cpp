/*
 * Flattens the trigger lists into a table, counts ahead of their items, and passes it with the
 * separate data block to the shared container writer.
 */
#include "testing/btf_writer.hpp"

#include "testing/byte_buffer.hpp"
#include "testing/fas_writer.hpp"

namespace zvk_testing::btf {

std::vector<std::uint8_t> write(const Btf& btf) {
    ByteBuffer t;
    t.u32(static_cast<std::uint32_t>(btf.lists.size()));
    for (const List& list : btf.lists) {
        t.opt_str(list.name);
        t.u32(static_cast<std::uint32_t>(list.triggers.size()));
        for (const Trigger& trigger : list.triggers) {
            t.u32(trigger.id);
            if (trigger.id != 0) t.cstr(trigger.label);
            t.opt_str(trigger.name);
            // A 1 byte announces a further value and a 0 byte ends the run, so two values become
            // float, 1, float, 0.
            for (std::size_t i = 0; i < trigger.values.size(); ++i) {
                if (i > 0) t.u8(1);
                t.f32(trigger.values[i]);
            }
            t.u8(0);
        }
    }
    t.append(btf.table_tail);
    return fas::container({btf.magic, btf.flags, 0, 0, 0}, btf.data, t.bytes);
}

}  // namespace zvk_testing::btf
