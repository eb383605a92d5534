import { render } from "preact";
import "./styles/fonts.css";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/main.css";
import { RootView } from "./shell/RootView";

render(<RootView />, document.getElementById("root")!);
