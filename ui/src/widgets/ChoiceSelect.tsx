import { useImperativeHandle, useLayoutEffect, useReducer, useRef, type Ref, type SelectHTMLAttributes } from "react";

export interface ChoiceSelectProps
  extends Omit<SelectHTMLAttributes<HTMLSelectElement>, "value" | "defaultValue" | "onChange" | "multiple"> {
  value: string;
  /** The value picked; the select shows `value` again afterwards, whatever its owner made of it. */
  onChoose: (value: string) => void;
  /** The <select> element itself, for an owner that focuses it or reads it. */
  ref?: Ref<HTMLSelectElement>;
}

const optionValues = (select: HTMLSelectElement) => Array.from(select.options, (option) => option.value).join("\u0000");

/**
 * Selects the option of `value`; without one, the first option that can be chosen, as the select
 * shows on its first draw, rather than none at all.
 */
function showValue(select: HTMLSelectElement, value: string) {
  const options = Array.from(select.options);
  const shown = options.find((option) => option.value === value) ?? options.find((option) => !option.disabled);
  if (shown) shown.selected = true;
  else select.selectedIndex = -1;
}

/**
 * A <select> that shows `value`, set on the element only when the value or the offered options
 * change. React sets a controlled select back to its value on every render, and a render can
 * come between a pick and its change event: a reply that lands as the event is dispatched (its
 * promise settles between the event's listeners) re-renders the select with the value from
 * before the pick, and the change event then reads that one, so the pick is lost.
 */
export function ChoiceSelect({ value, onChoose, ref, ...props }: ChoiceSelectProps) {
  const select = useRef<HTMLSelectElement>(null);
  useImperativeHandle(ref, () => select.current!, []);
  // What was last put on the element: the value and the options it was chosen among.
  const shown = useRef<{ value: string; options: string } | null>(null);
  const [, drawAgain] = useReducer((count: number) => count + 1, 0);
  useLayoutEffect(() => {
    const element = select.current!;
    const options = optionValues(element);
    const last = shown.current;
    if (last !== null && last.value === value && last.options === options) return;
    shown.current = { value, options };
    showValue(element, value);
  });
  return (
    <select
      {...props}
      ref={select}
      defaultValue={value}
      onChange={(event) => {
        onChoose(event.target.value);
        // As a controlled select would be: drawn again with the value its owner holds now.
        shown.current = null;
        drawAgain();
      }}
    />
  );
}
