import { SourceViewer } from "../SourceViewer";
import type { ObjectItem } from "../../workspace/items";
import { Flag, list, Numbered, Row, Section, text } from "./rows";

export function TriggerPanel({ item }: { item: ObjectItem }) {
  const enabled = text(item.enabled);
  const statement = text(item.action_statement);
  return (
    <>
      <Section title="Details" />
      <Row label="Table">
        {text(item.table_schema)}.{text(item.table_name)}
      </Row>
      <Row label="Event">{text(item.event_manipulation)}</Row>
      <Row label="Timing">
        {text(item.action_timing)} {text(item.action_orientation)}
      </Row>
      <Row label="Status" tone={enabled === "O" ? "success" : "error"}>
        {enabled === "O" ? "Enabled" : enabled === "D" ? "Disabled" : enabled}
      </Row>
      <Row label="Schema">{text(item.schema)}</Row>
      {statement !== "" && (
        <>
          <Section title="Definition" aside="SQL" />
          <SourceViewer source={statement} />
        </>
      )}
    </>
  );
}

export function SequencePanel({ item }: { item: ObjectItem }) {
  return (
    <>
      <Section title="Sequence Values" />
      <Row label="Current Value">{text(item.current_value)}</Row>
      <Row label="Increment">{text(item.increment)}</Row>
      <Row label="Start">{text(item.start_value)}</Row>
      <Row label="Min / Max">
        {text(item.min_value)} / {text(item.max_value)}
      </Row>
      <Flag label="Cycle" value={item.cycle} tone="warning" />
    </>
  );
}

export function EnumPanel({ item }: { item: ObjectItem }) {
  const labels = list(item.labels);
  return (
    <>
      <Section title="Details" />
      <Row label="Schema">{text(item.schema)}</Row>
      <Section title="Values" aside={`${labels.length} labels`} />
      <Numbered entries={labels} />
    </>
  );
}

export function ExtensionPanel({ item }: { item: ObjectItem }) {
  const comment = text(item.comment);
  return (
    <>
      <Section title="Extension" />
      <Row label="Version">{text(item.version)}</Row>
      <Row label="Schema">{text(item.schema)}</Row>
      {comment !== "" && (
        <div className="object-panel__block">
          <span className="object-panel__label">Comment</span>
          <p className="object-panel__comment">{comment}</p>
        </div>
      )}
    </>
  );
}

export function HypertablePanel({ item }: { item: ObjectItem }) {
  return (
    <>
      <Section title="Hypertable" />
      <Row label="Schema">{text(item.schema)}</Row>
      <Row label="Dimensions">{text(item.num_dimensions)}</Row>
      <Row label="Chunks">{text(item.num_chunks)}</Row>
      <Flag label="Compression" value={item.compression_enabled} tone="success" />
      <Row label="Size">{typeof item.total_size_bytes === "number" ? String(item.total_size_bytes) : "-"}</Row>
    </>
  );
}
