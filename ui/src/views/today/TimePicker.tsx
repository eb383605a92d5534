// Picks a scheduled time on four wheels (day, hour, minute, AM/PM), with
// quick buttons for the usual choices. Every change is reported at once.
import { useMemo, useState } from "preact/hooks";
import {
  dayEntries,
  hourEntries,
  meridiemEntries,
  minuteEntries,
  offsetWheelTime,
  readWheelTime,
  writeWheelTime,
  type WheelTime,
} from "./pickerTime";
import { WheelColumn } from "./WheelColumn";

const todayIndex = 1;

interface Props {
  /** 24-hour "HH:MM", or "" when none is chosen. */
  value: string;
  onChange: (time: string, day: string) => void;
  onClear: () => void;
  onDone?: () => void;
}

export function TimePicker({ value, onChange, onClear, onDone }: Props) {
  const days = useMemo(() => dayEntries(new Date()), []);
  const [dayIndex, setDayIndex] = useState(todayIndex);
  const wheels = readWheelTime(value);

  const report = (next: WheelTime, nextDay = dayIndex) => {
    setDayIndex(nextDay);
    onChange(writeWheelTime(next), days[nextDay]);
  };

  const quick: Array<[string, () => WheelTime]> = [
    ["+30m", () => offsetWheelTime(new Date(), 30)],
    ["+1h", () => offsetWheelTime(new Date(), 60)],
    ["9:00 AM", () => ({ hour: "9", minute: "00", meridiem: "AM" })],
    ["2:00 PM", () => ({ hour: "2", minute: "00", meridiem: "PM" })],
    ["6:00 PM", () => ({ hour: "6", minute: "00", meridiem: "PM" })],
  ];

  return (
    <div class="time-picker">
      <div class="time-quick">
        {quick.map(([label, time]) => (
          <button key={label} type="button" class="chip" onClick={() => report(time(), todayIndex)}>
            {label}
          </button>
        ))}
      </div>
      <div class="time-wheels">
        <div class="wheel-band" aria-hidden="true" />
        <WheelColumn
          entries={days}
          index={dayIndex}
          label="Day"
          width={96}
          align="left"
          onChange={(index) => report(wheels, index)}
        />
        <span class="wheel-divider" aria-hidden="true" />
        <WheelColumn
          entries={hourEntries}
          index={hourEntries.indexOf(wheels.hour)}
          label="Hour"
          width={36}
          onChange={(index) => report({ ...wheels, hour: hourEntries[index] })}
        />
        <span class="wheel-colon" aria-hidden="true">
          :
        </span>
        <WheelColumn
          entries={minuteEntries}
          index={minuteEntries.indexOf(wheels.minute)}
          label="Minute"
          width={36}
          onChange={(index) => report({ ...wheels, minute: minuteEntries[index] })}
        />
        <span class="wheel-divider" aria-hidden="true" />
        <WheelColumn
          entries={meridiemEntries}
          index={meridiemEntries.indexOf(wheels.meridiem)}
          label="AM or PM"
          width={40}
          onChange={(index) => report({ ...wheels, meridiem: meridiemEntries[index] })}
        />
      </div>
      <div class="time-footer">
        <button type="button" class="button-ghost danger-hover" onClick={onClear}>
          Clear time
        </button>
        {onDone && (
          <button type="button" class="button-filled button-small" onClick={onDone}>
            Done
          </button>
        )}
      </div>
    </div>
  );
}
