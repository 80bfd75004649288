import { SourceViewer } from "../SourceViewer";
import type { ObjectItem } from "../../workspace/items";
import { Flag, list, Numbered, Row, Section, text } from "./rows";

function ColumnsAndDefinition({ item }: { item: ObjectItem }) {
  const columns = list(item.columns);
  const definition = text(item.definition);
  return (
    <>
      {columns.length > 0 && (
        <>
          <Section title="Columns" aside={columns.length} />
          <Numbered entries={columns} />
        </>
      )}
      {definition !== "" && (
        <>
          <Section title="Definition" aside="SQL" />
          <SourceViewer source={definition} />
        </>
      )}
    </>
  );
}

export function IndexPanel({ item }: { item: ObjectItem }) {
  return (
    <>
      <Section title="Index" />
      <Row label="Table">{text(item.table)}</Row>
      <Row label="Method">{text(item.method)}</Row>
      <Flag label="Unique" value={item.is_unique} tone="success" />
      <Row label="Size">{typeof item.size_bytes === "number" ? String(item.size_bytes) : "-"}</Row>
      <ColumnsAndDefinition item={item} />
    </>
  );
}

export function ConstraintPanel({ item }: { item: ObjectItem }) {
  return (
    <>
      <Section title="Constraint" />
      <Row label="Type">{text(item.contype)}</Row>
      <Row label="Table">{text(item.table)}</Row>
      <Flag label="Deferrable" value={item.deferrable} tone="warning" />
      <Flag label="Validated" value={item.validated} tone="success" />
      <ColumnsAndDefinition item={item} />
    </>
  );
}
