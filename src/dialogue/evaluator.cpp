/*
 * Computes expression values by walking the script's expression table recursively, running
 * commands on the way. value() picks the rule for a node's kind and leaves two-operand operators
 * to binary(); a call inside an expression and a mutation's own call both end in invoke(), which
 * evaluates the arguments and hands them to a command object. Run-time mistakes go through fail(),
 * and the enclosing expression carries on with the result.
 */
#include "dialogue/evaluator.h"

#include <span>

#include "dialogue/log_sink.h"
#include "dialogue/value.h"

namespace dialogue {

namespace {
// Null and undefined both read as "null" in messages.
QString type_name(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return QStringLiteral("true/false");
        case QJsonValue::Double:
            return QStringLiteral("number");
        case QJsonValue::String:
            return QStringLiteral("text");
        case QJsonValue::Array:
            return QStringLiteral("list");
        case QJsonValue::Object:
            return QStringLiteral("object");
        default:
            return QStringLiteral("null");
    }
}
}  // namespace

QJsonValue Evaluator::fail(const Expr& e, const QString& message) {
    log_error(QStringLiteral("%1:%2: %3").arg(_script.file()).arg(e.line).arg(message));
    return QJsonValue();
}

// Nothing checks `index` or the operand count here, so the script must hold the children each kind
// needs.
QJsonValue Evaluator::value(int index) {
    const Expr& e = _script.exprs()[index];
    const std::span<const int> operands = _script.children(e);
    switch (e.kind) {
        case Expr::Kind::Literal:
            return _script.literal(e);
        case Expr::Kind::List: {
            QJsonArray list;
            for (int child : operands)
                list.append(value(child));
            return list;
        }
        case Expr::Kind::Call:
            // The surrounding expression needs the value now, so the call may not wait; the
            // observer hears nothing of it.
            return invoke(e, false, nullptr).value();
        case Expr::Kind::Not:
            return !value::truthy(value(operands[0]));
        case Expr::Kind::Negate: {
            const QJsonValue v = value(operands[0]);
            if (!v.isDouble())
                return fail(e, QStringLiteral("cannot negate a %1").arg(type_name(v)));
            return -v.toDouble();
        }
        case Expr::Kind::And:
            // The right side is skipped when the left is false, along with any command in it. The
            // result is a plain true or false, not an operand.
            return value::truthy(value(operands[0])) && value::truthy(value(operands[1]));
        case Expr::Kind::Or:
            return value::truthy(value(operands[0])) || value::truthy(value(operands[1]));
        case Expr::Kind::Binary:
            return binary(e);
    }
    return QJsonValue();
}

QJsonValue Evaluator::binary(const Expr& e) {
    const std::span<const int> operands = _script.children(e);
    // Both sides are evaluated, left first, before the operator or the types are looked at, so
    // commands in them run even if the operation then fails.
    const QJsonValue a = value(operands[0]);
    const QJsonValue b = value(operands[1]);
    using Op = Expr::Op;
    switch (e.op) {
        case Op::Eq:
            return value::equal(a, b);
        case Op::Ne:
            return !value::equal(a, b);
        case Op::Add:
            if (a.isDouble() && b.isDouble())
                return a.toDouble() + b.toDouble();
            // One text is enough: the other side, whatever its type, is joined on as display()
            // renders it.
            if (a.isString() || b.isString())
                return value::display(a) + value::display(b);
            if (a.isArray() && b.isArray()) {
                QJsonArray joined = a.toArray();
                // Only one level is joined: [1] + [2, [3]] gives [1, 2, [3]].
                for (const QJsonValue& v : b.toArray())
                    joined.append(v);
                return joined;
            }
            return fail(e, QStringLiteral("cannot add a %1 and a %2").arg(type_name(a), type_name(b)));
        case Op::Sub:
        case Op::Mul:
        case Op::Div: {
            if (!a.isDouble() || !b.isDouble())
                return fail(
                    e, QStringLiteral("arithmetic needs numbers, not a %1 and a %2").arg(type_name(a), type_name(b)));
            const double x = a.toDouble(), y = b.toDouble();
            if (e.op == Op::Sub)
                return x - y;
            if (e.op == Op::Mul)
                return x * y;
            // Floating-point division would give infinity or NaN here, which JSON cannot hold.
            if (y == 0.0)
                return fail(e, QStringLiteral("division by zero"));
            return x / y;
        }
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            // Only the sign counts. Texts compare by character code, so "10" comes before "9" and
            // "Z" before "a".
            int order = 0;
            if (a.isDouble() && b.isDouble())
                order = a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
            else if (a.isString() && b.isString())
                order = a.toString().compare(b.toString());
            else {
                // The null from fail() is dropped: a failed comparison is false for all four
                // operators.
                fail(e, QStringLiteral("cannot compare a %1 with a %2").arg(type_name(a), type_name(b)));
                return false;
            }
            switch (e.op) {
                case Op::Lt:
                    return order < 0;
                case Op::Le:
                    return order <= 0;
                case Op::Gt:
                    return order > 0;
                default:
                    return order >= 0;
            }
        }
    }
    return QJsonValue();
}

CommandResult Evaluator::mutation(int index, const Observer& observer) {
    // An empty observer becomes a null pointer, since calling an empty std::function throws.
    return invoke(_script.exprs()[index], true, observer ? &observer : nullptr);
}

CommandResult Evaluator::invoke(const Expr& e, bool may_wait, const Observer* observer) {
    const QString& name = _script.name(e);
    QJsonArray args;
    // Arguments are evaluated before the lookup, so commands nested in them run even when `name`
    // is unknown.
    for (int child : _script.children(e))
        args.append(value(child));
    for (CommandObject* object : _commands) {
        // The first object that has the command decides; a wrong argument count there ends the
        // search.
        if (!object || !object->has_command(name))
            continue;
        if (const std::optional<Arity> arity = object->arity(name); arity && !arity->accepts(int(args.size())))
            return fail(
                e, QStringLiteral("%1 takes %2 argument(s), not %3").arg(name, arity->describe()).arg(args.size()));
        // Told after the count check and before the call, so it hears of no call refused for its
        // arguments.
        if (observer)
            (*observer)(name, args);
        CommandResult result = object->call(name, args);
        // Work that has already finished is unwrapped to its result, so it can be used inside an
        // expression too.
        if (result.pending() && !result.is_pending())
            return result.pending()->result();
        // The command has already been started by now; only its late result is refused.
        if (result.is_pending() && !may_wait)
            return fail(e, QStringLiteral("%1 finishes later, which only a mutation's own call may do").arg(name));
        return result;
    }
    return fail(e, QStringLiteral("unknown command %1").arg(name));
}

}  // namespace dialogue
