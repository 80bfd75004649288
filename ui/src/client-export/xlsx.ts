import { zipSync, type Zippable } from "fflate";
import type { CellValue, ColumnInfo } from "../api/types";
import { cellText, listedCells } from "./cellText";

// A SpreadsheetML workbook of five parts with inline strings only: no shared
// strings, no styles, every cell text.

const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships";
const DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const CONTENT_TYPES =
  '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
  '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
  "</Types>";

const PACKAGE_RELS =
  `<Relationships xmlns="${REL_NS}">` +
  `<Relationship Id="rId1" Type="${DOC_REL}/officeDocument" Target="xl/workbook.xml"/>` +
  "</Relationships>";

const WORKBOOK =
  `<workbook xmlns="${MAIN_NS}" xmlns:r="${DOC_REL}">` +
  '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>' +
  "</workbook>";

const WORKBOOK_RELS =
  `<Relationships xmlns="${REL_NS}">` +
  `<Relationship Id="rId1" Type="${DOC_REL}/worksheet" Target="worksheets/sheet1.xml"/>` +
  "</Relationships>";

/** 1 → A, 26 → Z, 27 → AA: bijective base 26. */
export function columnLetters(n: number): string {
  let letters = "";
  for (let rest = n; rest > 0; rest = Math.floor((rest - 1) / 26)) {
    letters = String.fromCharCode(65 + ((rest - 1) % 26)) + letters;
  }
  return letters;
}

export const columnWidth = (name: string) => Math.min(60, Math.max(8, name.length + 2));

// XML 1.0 has no way to write these; a file holding one would not open.
const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function xmlText(text: string): string {
  return text
    .replace(NOT_XML, "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

function cell(reference: string, text: string): string {
  return `<c r="${reference}" t="inlineStr"><is><t xml:space="preserve">${xmlText(text)}</t></is></c>`;
}

function row(number: number, texts: readonly string[]): string {
  return `<row r="${number}">${texts.map((text, i) => cell(`${columnLetters(i + 1)}${number}`, text)).join("")}</row>`;
}

export function worksheetXml(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): string {
  const cols = columns
    .map((c, i) => `<col min="${i + 1}" max="${i + 1}" width="${columnWidth(c.name)}" customWidth="1"/>`)
    .join("");
  const sheetRows = [row(1, columns.map((c) => c.name))];
  rows.forEach((r, i) => sheetRows.push(row(i + 2, listedCells(r, columns).map(cellText))));
  // The schema wants at least one col inside cols.
  const colList = cols ? `<cols>${cols}</cols>` : "";
  return `<worksheet xmlns="${MAIN_NS}">${colList}<sheetData>${sheetRows.join("")}</sheetData></worksheet>`;
}

/** The XLSX package: the five parts in their order, each deflated. */
export function xlsxFile(columns: readonly ColumnInfo[], rows: readonly (readonly CellValue[])[]): Uint8Array {
  const encoder = new TextEncoder();
  const part = (xml: string): [Uint8Array, { level: 6 }] => [encoder.encode(DECLARATION + xml), { level: 6 }];
  const parts: Zippable = {
    "[Content_Types].xml": part(CONTENT_TYPES),
    "_rels/.rels": part(PACKAGE_RELS),
    "xl/workbook.xml": part(WORKBOOK),
    "xl/_rels/workbook.xml.rels": part(WORKBOOK_RELS),
    "xl/worksheets/sheet1.xml": part(worksheetXml(columns, rows)),
  };
  return zipSync(parts);
}
