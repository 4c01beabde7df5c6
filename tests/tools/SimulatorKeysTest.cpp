// The simulated router plays the router on its own (it knows nothing of model/), so
// nothing but this test keeps its keys and the program's in step: a key one side
// renames would otherwise go unnoticed until a real router was at hand.
#include <SimulatedDevice.h>
#include <model/ConfigurationRules.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(SimulatorKeys, theSimulatedRouterHasExactlyTheProgramsKeys)
{
    std::set<std::string> program;
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules())
        program.insert(rule.key);
    std::set<std::string> simulator;
    for (const std::string& key : SimulatedDevice::configurationKeys())
        simulator.insert(key);

    for (const std::string& key : simulator)
        EXPECT_TRUE(program.count(key)) << "the simulator has " << key << ", the program does not";
    for (const std::string& key : program)
        EXPECT_TRUE(simulator.count(key)) << "the program has " << key << ", the simulator does not";
}

TEST(SimulatorKeys, theFactoryConfigurationKeepsTheProgramsRules)
{
    // What a router leaves the factory with must pass the program's rules, or every
    // demo and test would start from a configuration the window refuses to write.
    ConfigurationMap factory;
    for (const auto& [key, value] : SimulatedDevice::defaultConfiguration("KR0000001"))
        factory.insert(QString::fromStdString(key), QString::fromStdString(value));
    ConfigurationMap editable;
    for (const ConfigurationRules::Rule& rule : ConfigurationRules::rules())
        if (rule.editable && !rule.follows)
            editable.insert(QLatin1String(rule.key), factory.value(QLatin1String(rule.key)));
    const RuleBreak broken = ConfigurationRules::checkChange(editable, factory, "2.0.0");
    EXPECT_TRUE(broken.isEmpty()) << broken.text().toStdString();
}
