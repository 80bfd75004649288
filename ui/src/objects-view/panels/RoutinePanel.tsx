import { SourceViewer } from "../SourceViewer";
import type { ObjectItem } from "../../workspace/items";
import { list, Row, Section, text } from "./rows";

const MODES: Record<string, string> = { i: "IN", o: "OUT", b: "INOUT", v: "VARIADIC", t: "TABLE" };

/** A function or procedure: its signature, arguments and source. */
export function RoutinePanel({ item }: { item: ObjectItem }) {
  const names = list(item.argument_names);
  const types = list(item.argument_types);
  const modes = list(item.argument_modes);
  const source = text(item.source);
  return (
    <>
      <Section title="Signature" />
      <Row label="Returns">{text(item.return_type) || "void"}</Row>
      <Row label="Language">{text(item.language)}</Row>
      <Row label="Kind">{item.kind === "f" ? "Function" : "Procedure"}</Row>
      <Row label="Schema">{text(item.schema)}</Row>
      {names.length > 0 && (
        <>
          <Section title="Arguments" aside={`${names.length} total`} />
          {names.map((name, i) => {
            const mode = MODES[modes[i] ?? ""] ?? modes[i];
            return (
              <div key={i} className="object-panel__row object-panel__argument">
                {mode && mode !== "IN" && <span className="object-panel__value--warning">{mode}</span>}
                <span className="object-panel__label">#{i + 1}</span>
                <span className="object-panel__value">
                  {name}: {types[i] ?? "unknown"}
                </span>
              </div>
            );
          })}
        </>
      )}
      {source !== "" && (
        <>
          <Section title="Source" aside={text(item.language)} />
          <SourceViewer source={source} />
        </>
      )}
    </>
  );
}
