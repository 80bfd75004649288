import { useLayoutEffect, useRef } from "react";

export interface UriFieldProps {
  id: string;
  value: string;
  onChange: (text: string) => void;
  tabIndex?: number;
}

/** The Connection URI text area: one row at first, growing with a URL that wraps. */
export function UriField({ id, value, onChange, tabIndex }: UriFieldProps) {
  const area = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element) return;
    // Back to the rows' height first, so that the box also shrinks.
    element.style.height = "";
    if (element.scrollHeight > element.clientHeight) element.style.height = `${element.scrollHeight + 2}px`;
  }, [value]);
  return (
    <textarea
      ref={area}
      id={id}
      className="field field--input field--mono cf-uri"
      rows={1}
      spellCheck={false}
      placeholder="postgresql://user:password@localhost:5432/database"
      value={value}
      onChange={(event) => onChange(event.target.value)}
      tabIndex={tabIndex}
    />
  );
}
